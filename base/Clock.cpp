#include "base/Clock.h"

namespace Tabrix {

static QDateTime fixedMoment;

QDateTime Clock::now()
{
    return fixedMoment.isValid() ? fixedMoment : QDateTime::currentDateTime();
}

void Clock::ReadTimeZoneOnce()
{
    // The C library reads the zone file again at each conversion unless TZ names it.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

void Clock::setFixed(const QDateTime &moment)
{
    fixedMoment = moment;
}

} // namespace Tabrix
