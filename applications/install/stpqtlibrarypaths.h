#ifndef STPQTLIBRARYPATHS_H
#define STPQTLIBRARYPATHS_H

// Running as root, Qt looks for its own plugins (platforms, image formats,
// styles and the like) only in its installed plugin directory and in the
// absolute directories of root's QT_PLUGIN_PATH: not beside the program nor
// in the working directory, where another user may have put one. Called
// before the application object is made, which loads the first of them.
void stpRestrictQtLibraryPaths();

#endif
