#include <cstdio>

int main()
{
    std::printf("VELMOX %s\n", VELMOX_VERSION);
    return 0;
}
