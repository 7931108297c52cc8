#ifndef INSTALLIMAGES_H
#define INSTALLIMAGES_H

// The window's picture collection in the picture registry: "ulk.png",
// "hyl_defsidebar.png" and "tqa_defsidebar.png". There is no unbranded side
// bar. Installing again, or removing what is not installed, does nothing.
void qInitImages_applications_install();
void qCleanupImages_applications_install();

#endif
