#include "midi/RealtimePriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

bool RealtimePriority::request()
{
    int priority = PRIORITY;
    rlimit limit {};
    // Root may exceed the soft limit; anyone else gets at most what it allows, if anything.
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && limit.rlim_cur > 0 && limit.rlim_cur < static_cast<rlim_t>(priority))
        priority = static_cast<int>(limit.rlim_cur);
    const int lowest = sched_get_priority_min(SCHED_FIFO);
    if (priority < lowest)
        priority = lowest;
    sched_param param {};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}
