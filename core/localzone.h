#pragma once

// Names the local time zone's file in TZ when TZ is not set, before any thread starts.
//
// While TZ is unset, glibc checks /etc/localtime with a stat() at every mktime(), and libzip
// converts the time of every entry of a package it opens: two stats per entry per drawing,
// about 150 system calls for a typical drawing. Naming the same file keeps every time as it was.
namespace LocalZone {
void pin();
}
