// Writes benchmark text: Traditional Chinese and ASCII words, lines of 3 to 15
// words, U+001A before the line end of about one line in twenty. The output
// depends only on the size asked for, and a smaller size gives a prefix of a
// larger one, so every run of the benchmark sees the same bytes.
//
//   generate-text SIZE OUTPUT      SIZE in bytes, or with a K or M suffix
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// Every character here is in Big5, so the text converts to it without loss.
// 許 and 功 carry the second byte 0x5C in Big5, a classic trap for byte-wise code.
constexpr std::array chineseWords = {
    "中文", "電腦", "檔案", "資料", "程式", "系統", "網路", "軟體", "硬體", "使用者",
    "設定", "開始", "結束", "時間", "問題", "方法", "學校", "老師", "學生", "朋友",
    "家庭", "工作", "公司", "經濟", "政府", "社會", "文化", "歷史", "天氣", "謝謝",
    "對不起", "沒關係", "許多", "功能", "成功", "允許", "也許", "替換", "內容", "編碼",
    "字元", "搜尋", "取代", "視窗", "按鈕", "選擇", "目錄", "資料夾", "臺灣", "臺北",
    "高雄", "國家", "語言", "漢字", "繁體", "讀書", "寫字", "說話", "看見", "吃飯",
    "喝茶", "睡覺", "運動", "音樂", "電影", "圖書館", "醫院", "銀行", "車站", "飛機",
    "火車", "汽車", "顏色", "紅色", "藍色", "綠色", "黃色", "春天", "夏天", "秋天",
    "冬天", "東西", "上午", "下午", "晚上", "今天", "明天", "昨天", "星期", "數字",
    "計算", "處理", "記憶體", "效能", "測試", "錯誤", "訊息", "警告", "儲存", "開啟",
    "關閉", "複製", "刪除", "檢查", "確認", "取消", "說明", "版本", "更新", "安裝",
    "執行", "輸入", "輸出", "路徑", "權限", "連結", "備份", "還原", "蓋子", "餐廳",
};

constexpr std::array asciiWords = {
    "the",     "file",   "content", "replace", "search", "line",    "text",    "encoding",
    "error",   "value",  "config",  "path",    "data",   "user",    "window",  "build",
    "test",    "a",      "of",      "and",     "to",     "in",      "is",      "for",
    "with",    "on",     "old",     "new",     "report", "version", "release", "2024",
    "42",      "0x5c",   "README",  "main.c",  "count",  "folder",  "backup",  "Big5",
    "UTF-8",   "C++20",  "iconv",   "result",  "next",   "before",  "after",   "done",
};

// splitmix64: tiny, well mixed, and the same sequence on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // The modulo bias is far below anything a benchmark could notice.
    std::size_t below(std::size_t bound) { return next() % bound; }

private:
    std::uint64_t state_;
};

void appendLine(Random& random, std::string& line)
{
    line.clear();
    const std::size_t words = 3 + random.below(13);
    for (std::size_t i = 0; i < words; ++i) {
        if (i > 0)
            line += ' ';
        if (random.below(2) == 0)
            line += chineseWords[random.below(chineseWords.size())];
        else
            line += asciiWords[random.below(asciiWords.size())];
    }
    if (random.below(100) < 5)
        line += '\x1a';
    line += '\n';
}

bool parseSize(std::string_view text, std::uint64_t& size)
{
    std::uint64_t unit = 1;
    if (!text.empty() && (text.back() == 'K' || text.back() == 'M')) {
        unit = text.back() == 'K' ? 1024 : 1024 * 1024;
        text.remove_suffix(1);
    }
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return false;
    size = count * unit;
    return true;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

int main(int argc, char** argv)
{
    std::uint64_t size = 0;
    if (argc != 3 || !parseSize(argv[1], size)) {
        std::cerr << "usage: generate-text SIZE OUTPUT   (SIZE in bytes, or with K or M)\n";
        return 2;
    }
    const char* outputName = argv[2];
    std::unique_ptr<std::FILE, FileCloser> output(std::fopen(outputName, "wb"));
    if (!output) {
        std::cerr << outputName << ": cannot create: " << std::strerror(errno) << '\n';
        return 1;
    }

    Random random(20240501);
    std::string chunk;
    std::string line;
    std::uint64_t written = 0;
    for (;;) {
        appendLine(random, line);
        // Stop at a line end, never past the size asked for.
        const bool full = written + chunk.size() + line.size() > size;
        if (full || chunk.size() >= (1u << 20)) {
            if (std::fwrite(chunk.data(), 1, chunk.size(), output.get()) != chunk.size()) {
                std::cerr << outputName << ": cannot write: " << std::strerror(errno) << '\n';
                return 1;
            }
            written += chunk.size();
            chunk.clear();
        }
        if (full)
            break;
        chunk += line;
    }
    if (std::fclose(output.release()) != 0) {
        std::cerr << outputName << ": cannot write: " << std::strerror(errno) << '\n';
        return 1;
    }
    return 0;
}
