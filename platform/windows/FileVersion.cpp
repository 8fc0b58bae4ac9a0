// The fixed part of the VERSIONINFO resource that tellmo_platform_embed_version()
// compiles into each executable.
#include "FileVersion.h"

#include "Win32.h"

#include <vector>

namespace platform {

// An empty string means that the file has no readable version resource.
std::string FileVersion(const std::filesystem::path &path)
{
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return {};
    std::vector<unsigned char> data(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.data()))
        return {};
    // VerQueryValueW points info into data, so data must live until the text is built.
    VS_FIXEDFILEINFO *info = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&info), &length) || !info
        || length < sizeof(VS_FIXEDFILEINFO) || info->dwSignature != VS_FFI_SIGNATURE)
        return {};
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) + "."
           + std::to_string(HIWORD(info->dwFileVersionLS)) + "." + std::to_string(LOWORD(info->dwFileVersionLS));
}

std::filesystem::path ExecutableFile()
{
    return win::RunningExecutable();
}

} // namespace platform
