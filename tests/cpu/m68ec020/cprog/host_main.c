/* Host harness: runs one program and prints its output buffer to standard output. */
#ifndef CPROG_HOST
#define CPROG_HOST
#endif
#include <stdio.h>
#include "out.h"

static char buffer[1 << 20];
char *cprog_out = buffer;

int main(void) {
    int rc = cprog_main();
    fwrite(buffer, 1, (size_t)(cprog_out - buffer), stdout);
    printf("exit %08x\n", (unsigned)rc);
    return 0;
}
