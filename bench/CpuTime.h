#pragma once
// CPU time spent so far (user and system), by the whole process or by the calling thread only.

#include <sys/resource.h>

inline double cpuSeconds(bool callingThreadOnly = false)
{
    rusage u{};
    getrusage(callingThreadOnly ? RUSAGE_THREAD : RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
