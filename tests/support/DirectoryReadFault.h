// A directory whose reading fails part way, as on a failing disk or a network share that goes
// away: permissions cannot do it (they are checked when a directory is opened, never while it is
// read), so a seccomp filter refers every getdents64 of one worker thread to the test, which lets
// them all through except the second read of the chosen directory, answered with EIO. The first
// read has returned a batch of entries by then; the directory must hold more than one batch
// (some hundred long names) for any to be lost.
#pragma once

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <thread>

namespace kelvora::testing {

struct FaultRun {
    bool available = false;       // false when this system refuses the filter; nothing was run
    std::exception_ptr thrown;    // what work threw, if anything
};

// Runs work on a thread of its own where the second read of directory fails with EIO.
inline FaultRun RunWithDirectoryReadFailingPartWay(const std::filesystem::path& directory,
                                                   const std::function<void()>& work) {
    const std::filesystem::path target = std::filesystem::canonical(directory);
    FaultRun run;
    std::promise<int> listenerPromise;
    std::future<int> listenerFuture = listenerPromise.get_future();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        sock_filter program[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getdents64, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
        // The filter binds this thread only, and goes when the thread ends.
        int listener = -1;
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0) {
            listener = static_cast<int>(
                ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter));
        }
        listenerPromise.set_value(listener);
        if (listener < 0) return;
        try {
            work();
        } catch (...) {
            run.thrown = std::current_exception();
        }
        done = true;
    });
    const int listener = listenerFuture.get();
    if (listener < 0) {
        worker.join();
        return run;
    }
    run.available = true;
    int targetReads = 0;
    while (!done) {
        pollfd ready{listener, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0 || !(ready.revents & POLLIN)) continue;
        seccomp_notif request{};
        if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) continue;
        seccomp_notif_resp response{};
        response.id = request.id;
        std::error_code error;
        const std::filesystem::path opened = std::filesystem::read_symlink(
            "/proc/" + std::to_string(request.pid) + "/fd/" + std::to_string(request.data.args[0]), error);
        if (!error && opened == target && ++targetReads == 2) {
            response.error = -EIO;
        } else {
            response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        }
        ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
    worker.join();
    ::close(listener);
    return run;
}

}  // namespace kelvora::testing
