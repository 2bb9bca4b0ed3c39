// A check run in a child process of its own, where limits, ignored signals and a dropped root stay, and its report
// brought back through a pipe.
#pragma once

#include <sys/resource.h>

#include <functional>
#include <string>
#include <vector>

// What the child sent back: the lines Check returned, or in Fault why none came (no pipe or child, the child killed
// by a signal, or its report not written whole).
struct TChildReport {
  std::vector<std::string> Lines;
  std::string Fault;
};

// Runs Check in a child process and returns its lines, each without a line break, as the child returned them. A
// Check that throws sends no report.
TChildReport RunInChild(const std::function<std::vector<std::string>()>& Check);

// For a child run as root: becomes nobody, for whom file modes count. "" when done or not root, else the fault
// "cannot drop root".
std::string BecomeNobody();

// A write beyond Bytes then fails as on a full disk, instead of ending the process. "" when done, else the fault.
std::string LimitFileSize(rlim_t Bytes);
