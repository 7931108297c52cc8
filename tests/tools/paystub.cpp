// paystub: a small program that packing tests pack a payload onto. Like the
// installer it carries the payload library and opens its own program file,
// then prints what it found there.

#include "payarchive.h"

#include <cstdio>
#include <initializer_list>

int main()
{
    PayString *marker = pay_str_new_utf8("pAyLodE");
    PayString *self = pay_str_new_utf8("/proc/self/exe");
    PayHandle *handle = pay_new(marker);
    const int code = pay_open_file(handle, self);
    if (code == PAY_OK)
        std::printf(
            "files %d, groups %d\n", pay_file_count(handle), pay_hash_count(handle->groups));
    pay_delete(handle);
    for (PayString *string : { marker, self })
        pay_str_free(string);
    return code == PAY_OK ? 0 : 1;
}
