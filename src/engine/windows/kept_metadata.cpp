#include "engine/windows/kept_metadata.h"

#include <windows.h>
#include <aclapi.h>

namespace {

// The read-only attribute is not among them: such a file is never replaced.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_TEMPORARY |
                                  FILE_ATTRIBUTE_OFFLINE;

void keepAttributesAndCreationTime(HANDLE former, HANDLE replacement) {
    FILE_BASIC_INFO from{};
    if (!GetFileInformationByHandleEx(former, FileBasicInfo, &from, sizeof from)) return;
    FILE_BASIC_INFO to{};  // times left 0 stay as they are
    to.CreationTime = from.CreationTime;
    // 0 would leave the attributes as they are; NORMAL stands alone.
    to.FileAttributes = (from.FileAttributes & kept_attributes) ? from.FileAttributes & kept_attributes
                                                                : FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(replacement, FileBasicInfo, &to, sizeof to);
}

// Whether `acl` holds an entry of the file's own, not one its folder passes on.
bool hasOwnEntry(const ACL* acl) {
    for (DWORD index = 0; index < acl->AceCount; ++index) {
        void* entry = nullptr;
        if (GetAce(const_cast<ACL*>(acl), index, &entry) &&
            !(static_cast<const ACE_HEADER*>(entry)->AceFlags & INHERITED_ACE)) {
            return true;
        }
    }
    return false;
}

// A new file in the same folder inherits what the folder passes on; only an
// access list of the file's own needs copying.
void keepOwnAccessList(HANDLE former, HANDLE replacement) {
    ACL* acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(former, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        return;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    const bool is_protected = GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                              (control & SE_DACL_PROTECTED);
    if (acl && (is_protected || hasOwnEntry(acl))) {
        SetSecurityInfo(replacement, SE_FILE_OBJECT,
                        DACL_SECURITY_INFORMATION |
                            (is_protected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION),
                        nullptr, nullptr, acl, nullptr);
    }
    LocalFree(descriptor);
}

}  // namespace

void keepMetadata(void* former, void* replacement) noexcept {
    keepOwnAccessList(former, replacement);
    keepAttributesAndCreationTime(former, replacement);
}
