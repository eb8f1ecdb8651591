// halvekin: the show. It takes no options; Escape ends it at any time.
#include "host/host.h"

int main()
{
    return host_main();
}
