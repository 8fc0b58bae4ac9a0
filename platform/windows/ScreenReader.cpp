// UI Automation's notification event, which Narrator, NVDA and JAWS speak
// without the focus moving. It came with Windows 10 1709 and is missing
// from older systems (and from Wine), so the two calls are looked up in
// UIAutomationCore.dll at run time: where they are missing the caller
// hears that the event is not offered.
#include "ScreenReader.h"

#include "Win32.h"

#include <oleauto.h>
#include <unknwn.h>

namespace platform {
namespace {

// The provider is a COM object; only IUnknown's Release is used on it.
using HostProviderFromHwndCall = HRESULT(WINAPI *)(HWND, IUnknown **);
using RaiseNotificationEventCall = HRESULT(WINAPI *)(IUnknown *, int, int, BSTR, BSTR);

// The event's kind "other" and its processing "all": every sentence is
// spoken, none replaces the one before.
constexpr int KindOther = 4;
constexpr int ProcessingAll = 2;

class AutomationCore
{
public:
    AutomationCore()
        : m_module(LoadLibraryW(L"UIAutomationCore.dll"))
    {
        if (!m_module)
            return;
        m_hostProvider = reinterpret_cast<HostProviderFromHwndCall>(
            reinterpret_cast<void *>(GetProcAddress(m_module, "UiaHostProviderFromHwnd")));
        m_raise = reinterpret_cast<RaiseNotificationEventCall>(
            reinterpret_cast<void *>(GetProcAddress(m_module, "UiaRaiseNotificationEvent")));
    }
    ~AutomationCore()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    AutomationCore(const AutomationCore &) = delete;
    AutomationCore &operator=(const AutomationCore &) = delete;

    bool Offered() const { return m_hostProvider && m_raise; }

    AnnouncementResult Raise(HWND window, const std::wstring &text) const
    {
        IUnknown *provider = nullptr;
        if (FAILED(m_hostProvider(window, &provider)) || !provider)
            return AnnouncementResult::Failed;
        BSTR display = SysAllocStringLen(text.data(), UINT(text.size()));
        BSTR activity = SysAllocString(L"Tellmo.Announcement");
        const HRESULT result = display && activity ? m_raise(provider, KindOther, ProcessingAll, display, activity)
                                                   : E_OUTOFMEMORY;
        SysFreeString(activity);
        SysFreeString(display);
        provider->Release();
        return SUCCEEDED(result) ? AnnouncementResult::Raised : AnnouncementResult::Failed;
    }

private:
    HMODULE m_module;
    HostProviderFromHwndCall m_hostProvider = nullptr;
    RaiseNotificationEventCall m_raise = nullptr;
};

} // namespace

AnnouncementResult RaiseScreenReaderAnnouncement(std::uintptr_t AWindow, const std::string &AText)
{
    static const AutomationCore core;
    if (!core.Offered())
        return AnnouncementResult::NotOffered;
    const HWND window = reinterpret_cast<HWND>(AWindow);
    if (!window || !IsWindow(window))
        return AnnouncementResult::Failed;
    return core.Raise(window, win::Wide(AText));
}

} // namespace platform
