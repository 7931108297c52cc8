#ifndef STPIMAGES_H
#define STPIMAGES_H

// The setup plugin's picture collection in the picture registry: "setup.png",
// "setup_box.png", the status pictures "setup_ok.png", "setup_uninstalled.png",
// "setup_fail.png", "setup_installing.png", "setup_pending.png", and
// "sidebar.png". It is installed at program start and removed at exit;
// installing again, or removing what is not installed, does nothing.
void qInitImages_plugins_setup();
void qCleanupImages_plugins_setup();

#endif
