// Accessibility of the skin's own controls: what a screen reader is told about them.
#pragma once

namespace orvik {

// Installs (once) the factory that describes the focus sink, the coloured label and the link
// label to assistive technology. Called by those controls' constructors.
void InstallSkinAccessibility();

}  // namespace orvik
