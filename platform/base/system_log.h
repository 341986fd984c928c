#pragma once

#include <QString>

#include <functional>

// The system log (syslog), where messages go that the application's own log
// file cannot take. Messages carry the bundle identifier.
void WriteToSystemLog(const QString& message);

// Hands every system-log message to `interceptor` instead of syslog while it
// is set; an empty function restores syslog. Returns the previous one.
using SystemLogInterceptor = std::function<void(const QString&)>;
SystemLogInterceptor SetSystemLogInterceptor(SystemLogInterceptor interceptor);
