// A sleep of the machine, as the program sees one, for the end-to-end tests (the machine that
// runs them must never sleep). Preloaded into the program alone (LD_PRELOAD), it moves the
// clocks that go on while the machine sleeps (the boot clock, the wall clock) ahead by the
// whole seconds written in the file that VELTRANO_TEST_SLEEP_FILE names, and leaves those that
// stop (the monotonic clocks) as they are. A timerfd armed for a moment of a moved clock is
// armed for that moment of the real one; timerfd_gettime answers the time left, alike on both,
// and needs nothing. The file is read on every call, so that a test "sleeps" the machine by
// freezing the program, writing a larger number and thawing it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

typedef int (*ClockGettime)(clockid_t, struct timespec *);
typedef int (*TimerfdSettime)(int, int, const struct itimerspec *, struct itimerspec *);

static pthread_once_t once = PTHREAD_ONCE_INIT;
static ClockGettime realClockGettime;
static TimerfdSettime realTimerfdSettime;
static char sleepFile[4096];

static void resolve(void)
{
    realClockGettime = (ClockGettime)dlsym(RTLD_NEXT, "clock_gettime");
    realTimerfdSettime = (TimerfdSettime)dlsym(RTLD_NEXT, "timerfd_settime");
    const char *path = getenv("VELTRANO_TEST_SLEEP_FILE");
    if (path)
        snprintf(sleepFile, sizeof sleepFile, "%s", path);
}

// Clocks that count time asleep. The monotonic ones stop then, and stay untouched.
static int movesInSleep(clockid_t id)
{
    switch (id) {
    case CLOCK_REALTIME:
    case CLOCK_REALTIME_COARSE:
    case CLOCK_REALTIME_ALARM:
    case CLOCK_TAI:
    case CLOCK_BOOTTIME:
    case CLOCK_BOOTTIME_ALARM:
        return 1;
    default:
        return 0;
    }
}

// Seconds slept so far; none without the file or a number in it.
static time_t slept(void)
{
    if (!sleepFile[0])
        return 0;
    const int saved = errno;
    char text[32] = {0};
    const int fd = open(sleepFile, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (read(fd, text, sizeof text - 1) < 0)
            text[0] = 0;
        close(fd);
    }
    errno = saved;
    return (time_t)strtoll(text, NULL, 10);
}

// The clock a timerfd runs on, from the kernel's description of the descriptor; -1 if unknown.
static clockid_t timerClock(int fd)
{
    const int saved = errno;
    char path[64];
    char text[512] = {0};
    clockid_t id = -1;
    snprintf(path, sizeof path, "/proc/self/fdinfo/%d", fd);
    const int info = open(path, O_RDONLY | O_CLOEXEC);
    if (info >= 0) {
        if (read(info, text, sizeof text - 1) > 0) {
            const char *field = strstr(text, "clockid:");
            if (field)
                id = (clockid_t)atoi(field + strlen("clockid:"));
        }
        close(info);
    }
    errno = saved;
    return id;
}

int clock_gettime(clockid_t id, struct timespec *ts)
{
    pthread_once(&once, resolve);
    const int result = realClockGettime(id, ts);
    if (result == 0 && movesInSleep(id))
        ts->tv_sec += slept();
    return result;
}

int gettimeofday(struct timeval *restrict tv, void *restrict tz)
{
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return -1;
    tv->tv_sec = now.tv_sec;
    tv->tv_usec = now.tv_nsec / 1000;
    // The kernel keeps no time zone: glibc answers zeros.
    if (tz)
        memset(tz, 0, sizeof(struct timezone));
    return 0;
}

time_t time(time_t *out)
{
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return (time_t)-1;
    if (out)
        *out = now.tv_sec;
    return now.tv_sec;
}

// A relative timer lasts as long on either clock; an absolute one of a moved clock is due when
// the real clock reads its moment less the sleep. A moment that lies in the real past fires at
// once, as one passed in a sleep does at the wake (zero would disarm the timer instead).
int timerfd_settime(int fd, int flags, const struct itimerspec *value, struct itimerspec *old)
{
    pthread_once(&once, resolve);
    const struct timespec at = value ? value->it_value : (struct timespec){0, 0};
    if (!(flags & TFD_TIMER_ABSTIME) || (at.tv_sec == 0 && at.tv_nsec == 0) || !movesInSleep(timerClock(fd)))
        return realTimerfdSettime(fd, flags, value, old);
    struct itimerspec moved = *value;
    moved.it_value.tv_sec -= slept();
    if (moved.it_value.tv_sec < 0 || (moved.it_value.tv_sec == 0 && moved.it_value.tv_nsec == 0)) {
        moved.it_value.tv_sec = 0;
        moved.it_value.tv_nsec = 1;
    }
    return realTimerfdSettime(fd, flags, &moved, old);
}
