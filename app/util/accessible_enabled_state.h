#pragma once

namespace orvelle {

// Makes every Qt Quick item's accessible state follow `enabled`: a disabled control (or one inside
// a disabled item) reads as disabled, and a change of `enabled` is told to assistive technologies.
// Qt Quick 6.4 leaves the state out and QML offers no way to set it. Call once after the
// application object exists; calling again does nothing.
void installAccessibleEnabledState();

} // namespace orvelle
