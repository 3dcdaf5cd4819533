/* Room at the end of resources.exe's image: the resource fuzzer lays its
   inputs there, ending where the image ends, and points resources at them. */
__attribute__((section(".room"), used)) char room[0x10000] = {1};
