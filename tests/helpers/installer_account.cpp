// Runs a program as an installer's own account would: without the administrator's right to open a
// device another program holds in exclusive mode. A test run as root starts through it what an
// installer runs; run by any other user it changes nothing.
//
//   installer_account PROGRAM [ARGUMENT...]
// or, with no arguments, the program the environment variable INSTALLER_ACCOUNT_PROGRAM names, started
// with none (so that it can stand in for PrjCom, which a test starts with no arguments). The program
// keeps this process's standard input and output.
#include <cstdio>
#include <cstdlib>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* program = argc > 1 ? argv[1] : std::getenv("INSTALLER_ACCOUNT_PROGRAM");
    if (!program || !*program) {
        std::fprintf(stderr, "installer_account: no program named\n");
        return 2;
    }
    // Gone from the bounding set, the right does not come back with the program started next; gone
    // from this process's own sets, it is not inherited either.
    ::prctl(PR_CAPBSET_DROP, CAP_SYS_ADMIN, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) == 0) {
        const unsigned word = CAP_SYS_ADMIN / 32, bit = 1u << (CAP_SYS_ADMIN % 32);
        data[word].effective &= ~bit;
        data[word].permitted &= ~bit;
        data[word].inheritable &= ~bit;
        ::syscall(SYS_capset, &header, data);
    }
    char* alone[] = {const_cast<char*>(program), nullptr};
    ::execvp(program, argc > 1 ? argv + 1 : alone);
    std::perror("installer_account");
    return 127;
}
