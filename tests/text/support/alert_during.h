#pragma once

#include <QString>

#include <functional>

// Answers the alert that shows while the call runs: "message|more info", or
// "" when none showed.
QString AlertDuring(const std::function<void()>& call);
