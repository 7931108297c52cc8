#ifndef STPPAYLOADDESCRIPTION_H
#define STPPAYLOADDESCRIPTION_H

class TPayload;
class TStpManager;
class TUlkPluginPage;
class TUlkXmlNode;

// The "setup" element of the description in the payload's group "config",
// for the pages that run before the temporary directory is chosen: the
// group is unpacked into a private directory of its own, which goes again
// at once. The caller owns the element; null when there is none.
TUlkXmlNode *stpReadPayloadDescription(TPayload *payload);

// The manager's description, else, before the unpack has configured the
// manager, the one that the install action read from the payload.
TUlkXmlNode *stpDescription(const TUlkPluginPage *page);

// Whether a component of the description runs a program from the unpacked
// files: one of the kind "instexe", or an rpm component whose installer, as
// the manager reads it for the handler, the payload holds. False without a
// description.
bool stpRunsPayloadInstallers(
    TStpManager *manager, TUlkXmlNode *description, const TPayload *payload);

#endif
