#ifndef STPPAYLOADDESCRIPTION_H
#define STPPAYLOADDESCRIPTION_H

class TPayload;
class TUlkXmlNode;

// The "setup" element of the description in the payload's group "config",
// for the pages that run before the temporary directory is chosen: the
// group is unpacked into a private directory of its own, which goes again
// at once. The caller owns the element; null when there is none.
TUlkXmlNode *stpReadPayloadDescription(TPayload *payload);

#endif
