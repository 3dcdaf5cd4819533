/*
 * Hands the command line to the runner and returns its exit code.
 */
#include "tools/cpu_vectors.h"

int main(int argc, char** argv)
{
    return velmox_vectors::run_command_line(argc, argv);
}
