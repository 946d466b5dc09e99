#pragma once

namespace fakexcode {

// The process runner's test helper: runs a list of commands in order, then exits 0.
//   write TEXT        the bytes of TEXT on stdout, as given
//   hex HEX           the bytes spelled in hexadecimal on stdout ("e282" "ac0a")
//   stderr TEXT       the bytes of TEXT on stderr
//   print TEXT        TEXT through C stdio, buffered as the C library picks for stdout (until exit into a pipe, per
//                     line into a terminal), as Apple's tools print their own lines
//   terminal          "stdout terminal ROWSxCOLUMNS|pipe, stderr terminal ROWSxCOLUMNS|pipe, TERM=..." and a
//                     line feed
//   sleep MS          pause
//   flood BYTES       BYTES bytes of 99-letter lines on stdout in large writes
//   lines N SIZE      N lines of SIZE bytes each, the line feed included
//   pid               its process id and a line feed
//   cwd               its working folder and a line feed
//   touch PATH        creates an empty file (tests wait for it to know the helper got there)
//   silent            nothing
//   exit CODE         exits with CODE
//   raise SIGNAL      dies by SIGNAL (a number)
//   ignore-term       ignores SIGTERM from then on, as a wedged tool
//   wait-signal       runs until a signal ends it
//   spawn-grandchild-holding-pipe
//                     starts a process that keeps stdout and stderr open for up to a minute and prints
//                     "grandchild PID" on a line
int runHelper(int argc, char** argv);

}  // namespace fakexcode
