#include "host/start_show.h"

void start_show()
{
}
