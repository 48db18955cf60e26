/*
 * Preloaded into a program under test (LD_PRELOAD) to move its wall clock:
 * the real time plus the number of milliseconds written in the file that
 * QV_TEST_CLOCK_FILE names, read again on every reading of the clock, so a
 * test moves a running program's clock by rewriting the file (atomically,
 * by renaming a new file over it). Only the wall clock moves (CLOCK_REALTIME
 * and its coarse variant, gettimeofday, time); the monotonic clocks that
 * timers and timeouts use run as they are.
 *
 * The shipped programs know nothing of it: without this library nothing
 * reads the variable. A set variable whose file cannot be read stops the
 * program, so a test that meant to move the clock never runs on the real one.
 */
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

/* The offset in milliseconds; 0 when no test clock is armed. The file is
 * read with plain system calls, past any other preloaded open(). */
static long long offset_ms(void)
{
    const char *file = getenv("QV_TEST_CLOCK_FILE");
    if (!file || !*file)
        return 0;
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, file, O_RDONLY | O_CLOEXEC);
    char text[32];
    long n = -1;
    if (fd >= 0) {
        n = (long)syscall(SYS_read, fd, text, sizeof text - 1);
        syscall(SYS_close, fd);
    }
    if (n <= 0) {
        static const char message[] = "test clock: the clock file cannot be read\n";
        syscall(SYS_write, 2, message, sizeof message - 1);
        abort();
    }
    text[n] = 0;
    return strtoll(text, NULL, 10);
}

static void shift(struct timespec *ts)
{
    const long long offset = offset_ms();
    const long long ns = (long long)ts->tv_nsec + (offset % 1000) * 1000000LL;
    ts->tv_sec += (time_t)(offset / 1000) + (time_t)(ns / 1000000000LL);
    ts->tv_nsec = (long)(ns % 1000000000LL);
    if (ts->tv_nsec < 0) {
        ts->tv_nsec += 1000000000L;
        ts->tv_sec -= 1;
    }
}

int clock_gettime(clockid_t id, struct timespec *ts)
{
    static int (*real)(clockid_t, struct timespec *);
    if (!real)
        real = (int (*)(clockid_t, struct timespec *))dlsym(RTLD_NEXT, "clock_gettime");
    const int r = real(id, ts);
    if (r == 0 && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE))
        shift(ts);
    return r;
}

int gettimeofday(struct timeval *restrict tv, void *restrict tz)
{
    (void)tz;
    struct timespec ts;
    const int r = clock_gettime(CLOCK_REALTIME, &ts);
    if (r == 0) {
        tv->tv_sec = ts.tv_sec;
        tv->tv_usec = ts.tv_nsec / 1000;
    }
    return r;
}

time_t time(time_t *out)
{
    struct timespec ts;
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0)
        return (time_t)-1;
    if (out)
        *out = ts.tv_sec;
    return ts.tv_sec;
}
