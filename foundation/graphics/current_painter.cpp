/*
 * Keeps a stack of painters for each thread, so nested drawing can take over and then hand back.
 * The entries are borrowed pointers, so a painter must be popped before it is destroyed.
 */
#include "foundation/graphics/current_painter.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<QPainter*>& PainterStack() {
    thread_local std::vector<QPainter*> stack;
    return stack;
}

}  // namespace

QPainter* CurrentQuartzContext() {
    const auto& stack = PainterStack();
    return stack.empty() ? nullptr : stack.back();
}

void PushCurrentPainter(QPainter* painter) {
    if (painter) {
        PainterStack().push_back(painter);
    }
}

void PopCurrentPainter(QPainter* painter) {
    auto& stack = PainterStack();
    const auto found = std::find(stack.rbegin(), stack.rend(), painter);
    if (found != stack.rend()) {
        // A reverse iterator's base is one past its element, so the next one's base is the element
        // itself.
        stack.erase(std::next(found).base());
    }
}
