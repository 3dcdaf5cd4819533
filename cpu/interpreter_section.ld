/* The run core and the handler blocks start on a page of their own, so that
   their layout, and with it their speed, does not move as the library's
   other code grows or shrinks. */
SECTIONS
{
    velmox_interpreter ALIGN(4096) :
    {
        PROVIDE_HIDDEN(__start_velmox_interpreter = .);
        *(velmox_interpreter)
        PROVIDE_HIDDEN(__stop_velmox_interpreter = .);
    }
}
INSERT AFTER .text;
