#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>
#include <algorithm>

// A fresh folder under `parent`, by default the system's temporary folder,
// removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::string pattern = (parent / "replace-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// The names in a folder, sorted, to show that nothing was left behind.
inline std::string listFolder(const std::filesystem::path& folder) {
    std::string names;
    std::vector<std::string> sorted;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        sorted.push_back(entry.path().filename().string());
    std::sort(sorted.begin(), sorted.end());
    for (const auto& name : sorted) names += name + "\n";
    return names;
}

// "former content\n" in dir/target.txt, with a second hard link dir/other.txt
// when `linked`: the two ways a file is rewritten.
inline std::filesystem::path formerFile(const TempDir& dir, bool linked) {
    const std::filesystem::path file = dir / "target.txt";
    writeBytes(file, "former content\n");
    if (linked) std::filesystem::create_hard_link(file, dir / "other.txt");
    return file;
}
