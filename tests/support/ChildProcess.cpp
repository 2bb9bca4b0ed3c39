// Runs a check in a child process and reads its report back through a pipe.
#include "ChildProcess.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

TChildReport RunInChild(const std::function<std::vector<std::string>()>& Check) {
  int Pipe[2];
  if (::pipe(Pipe) != 0) return {{}, "pipe failed"};
  const pid_t Pid = ::fork();
  if (Pid < 0) return {{}, "fork failed"};
  if (Pid == 0) {
    ::close(Pipe[0]);
    std::string Report;
    // Whatever Check throws ends the child here, reported as no report: let through, it would run the rest of the
    // test program a second time in the child.
    try {
      for (const std::string& Line : Check()) Report += Line + '\n';
    } catch (...) {
      ::_exit(1);
    }
    const bool Sent = ::write(Pipe[1], Report.data(), Report.size()) == static_cast<ssize_t>(Report.size());
    ::_exit(Sent ? 0 : 1);
  }
  ::close(Pipe[1]);
  std::string Report;
  char Buffer[512];
  for (ssize_t N; (N = ::read(Pipe[0], Buffer, sizeof Buffer)) != 0;) {
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) break;
    Report.append(Buffer, static_cast<size_t>(N));
  }
  ::close(Pipe[0]);
  int Status = 0;
  ::waitpid(Pid, &Status, 0);
  if (WIFSIGNALED(Status)) return {{}, "child killed by signal " + std::to_string(WTERMSIG(Status))};
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return {{}, "child failed to report"};
  TChildReport Out;
  for (size_t Start = 0, End; (End = Report.find('\n', Start)) != std::string::npos; Start = End + 1)
    Out.Lines.push_back(Report.substr(Start, End - Start));
  return Out;
}

std::string BecomeNobody() {
  if (::geteuid() != 0) return "";
  if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) return "cannot drop root";
  return "";
}

std::string LimitFileSize(rlim_t Bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit L;
  ::getrlimit(RLIMIT_FSIZE, &L);
  L.rlim_cur = Bytes;
  return ::setrlimit(RLIMIT_FSIZE, &L) == 0 ? "" : "setrlimit FSIZE failed";
}
