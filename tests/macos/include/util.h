#pragma once
// macOS declares openpty in <util.h>, which the header set this check compiles against lacks.
#include <sys/cdefs.h>

struct termios;
struct winsize;

__BEGIN_DECLS
int openpty(int* amaster, int* aslave, char* name, struct termios* termp, struct winsize* winp);
__END_DECLS
