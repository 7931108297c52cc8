#include "stpexitcleanup.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Made before main, so that it is still there when the exit guard runs on
// the way out of an exit().
std::vector<TStpExitCleanup *> living;

} // namespace

TStpExitCleanup::TStpExitCleanup(std::function<void()> cleanup)
    : m_cleanup(std::move(cleanup))
{
    living.push_back(this);
}

TStpExitCleanup::~TStpExitCleanup()
{
    living.erase(std::find(living.begin(), living.end(), this));
}

void stpRunExitCleanups()
{
    for (auto it = living.rbegin(); it != living.rend(); ++it) {
        const std::function<void()> cleanup = std::exchange((*it)->m_cleanup, nullptr);
        if (cleanup)
            cleanup();
    }
}
