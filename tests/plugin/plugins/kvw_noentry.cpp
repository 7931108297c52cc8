// A library without the entry function.

extern "C" int kvw_noentry_version()
{
    return 1;
}
