// The test process as an installer's own account while this is held: a test run as root loses its right to
// read and write where a file's or folder's permissions forbid it, and gets it back at the end of the scope.
// Run by any other user it changes nothing. Header-only.
#pragma once
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fake {

class ComeInstallatore {
public:
    ComeInstallatore() {
        if (::syscall(SYS_capget, &header_, prima_) != 0) return;
        __user_cap_data_struct senza[_LINUX_CAPABILITY_U32S_3];
        for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i) senza[i] = prima_[i];
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) senza[cap / 32].effective &= ~(1u << (cap % 32));
        cambiato_ = ::syscall(SYS_capset, &header_, senza) == 0;
    }
    ~ComeInstallatore() {
        if (cambiato_) ::syscall(SYS_capset, &header_, prima_);
    }
    ComeInstallatore(const ComeInstallatore&) = delete;
    ComeInstallatore& operator=(const ComeInstallatore&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct prima_[_LINUX_CAPABILITY_U32S_3] = {};
    bool cambiato_ = false;
};

}  // namespace fake
