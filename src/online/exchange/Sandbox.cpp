#include "Sandbox.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/landlock.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::string failure(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

// Landlock, where the kernel offers it, refuses every way of making or changing a file and
// executing one, whatever system call gets there (including ones the filter below does not
// know). Without it the filter alone holds.
std::string restrictFileSystem()
{
#ifdef SYS_landlock_create_ruleset
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 0)
        return (errno == ENOSYS || errno == EOPNOTSUPP) ? std::string()
                                                        : failure("Landlock", errno);
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs =
        LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
        LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
        LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK |
        LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
#ifdef LANDLOCK_ACCESS_FS_REFER
    if (abi >= 2)
        attributes.handled_access_fs |= LANDLOCK_ACCESS_FS_REFER;
#endif
#ifdef LANDLOCK_ACCESS_FS_TRUNCATE
    if (abi >= 3)
        attributes.handled_access_fs |= LANDLOCK_ACCESS_FS_TRUNCATE;
#endif
    // No rule grants any of the handled rights anywhere: they are refused everywhere.
    const int ruleset =
        int(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (ruleset < 0)
        return failure("Landlock ruleset", errno);
    const long restricted = syscall(SYS_landlock_restrict_self, ruleset, 0);
    const int error = errno;
    close(ruleset);
    if (restricted != 0)
        return failure("Landlock", error);
#endif
    return std::string();
}

// Also where Landlock is missing or older: system calls that start programs or change the
// file system fail with an error the libraries treat as a refusal, rather than killing the
// process, so that a library trying something harmless on the side cannot lose the reply.
std::string filterSystemCalls()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return "Cannot set up the system call filter";
    int result = seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1);
    const auto deny = [&](const char* name, int error, unsigned count = 0,
                          const scmp_arg_cmp* compare = nullptr) {
        const int number = seccomp_syscall_resolve_name(name);
        if (result < 0 || number == __NR_SCMP_ERROR)
            return; // unknown on this architecture, so nothing can call it
        result = seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(error), number, count, compare);
    };
    for (const char* name :
         {"execve",       "execveat",      "openat2",   "creat",     "rename",      "renameat",
          "renameat2",    "unlink",        "unlinkat",  "rmdir",     "mkdir",       "mkdirat",
          "link",         "linkat",        "symlink",   "symlinkat", "truncate",    "ftruncate",
          "mknod",        "mknodat",       "chmod",     "fchmod",    "fchmodat",    "chown",
          "fchown",       "lchown",        "fchownat",  "utime",     "utimes",      "utimensat",
          "futimesat",    "setxattr",      "lsetxattr", "fsetxattr", "removexattr", "lremovexattr",
          "fremovexattr", "io_uring_setup"})
        deny(name, EPERM);
    // open() and openat() stay for reading (certificates, resolver and name-service files);
    // any flag that writes, creates or empties a file is refused.
    for (const unsigned flag : {unsigned(O_WRONLY), unsigned(O_RDWR), unsigned(O_CREAT),
                                unsigned(O_TRUNC), unsigned(O_TMPFILE & ~O_DIRECTORY)}) {
        const scmp_arg_cmp onOpen = SCMP_A1(SCMP_CMP_MASKED_EQ, flag, flag);
        const scmp_arg_cmp onOpenat = SCMP_A2(SCMP_CMP_MASKED_EQ, flag, flag);
        deny("open", EACCES, 1, &onOpen);
        deny("openat", EACCES, 1, &onOpenat);
    }
    if (result == 0)
        result = seccomp_load(filter);
    seccomp_release(filter);
    return result == 0 ? std::string() : failure("System call filter", -result);
}

} // namespace

std::string ConfineProcess()
{
    // Without it neither Landlock nor the filter may be set up unprivileged, and no program
    // the process could still reach would gain rights by its set-user-id bit.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return failure("No new privileges", errno);
    if (std::string error = restrictFileSystem(); !error.empty())
        return error;
    return filterSystemCalls();
}
