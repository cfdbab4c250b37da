#include "host/JackMessages.h"

#include <jack/jack.h>

namespace {

void dropMessage(const char*)
{ }

} // namespace

void keepJackMessagesQuiet()
{
    jack_set_error_function(dropMessage);
    jack_set_info_function(dropMessage);
}
