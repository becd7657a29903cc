/* The floor for a whole run: the finished report, written with a single write. */
#include <unistd.h>

static const char report[] = {
#include "report.inc"
};

int main(void) { return write(1, report, sizeof report) == (ssize_t)sizeof report ? 0 : 1; }
