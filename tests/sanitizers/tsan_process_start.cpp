// Linked into the test programs of ThreadSanitizer builds only.
//
// QProcess starts a child with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's memory,
// on the calling thread's thread-local storage, until it execs. GCC 12's ThreadSanitizer treats
// every clone as a fork and, in the child, sets the calling thread to ignore all memory accesses and
// synchronisation for good (right for a forked copy, but here the copy is the parent's own state).
// From a test's first child process on, the detector no longer saw the test thread at all: neither
// its accesses nor its hand-overs to other threads, so it reported what another thread received
// through that thread as a race with its sender. Without the two flags the clone is the fork the
// runtime expects; Qt takes the child's exec or failure from its pipes either way.

#include <dlfcn.h>
#include <linux/sched.h>
#include <sys/types.h>

#include <cstdarg>

namespace {
using CloneFunction = int (*)(int (*)(void *), void *, int, void *, ...);
}

extern "C" __attribute__((visibility("default"))) int clone(int (*fn)(void *), void *stack, int flags,
                                                            void *arg, ...) {
    // The three optional arguments; only the flags tell which the kernel reads.
    va_list rest;
    va_start(rest, arg);
    pid_t *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    // The sanitizer's clone, which calls the C library's.
    static const auto next = reinterpret_cast<CloneFunction>(dlsym(RTLD_NEXT, "clone"));
    constexpr int vforkLike = CLONE_VM | CLONE_VFORK;
    if ((flags & vforkLike) == vforkLike)
        flags &= ~vforkLike;
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
