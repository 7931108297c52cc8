#ifndef ULKEXCEPTION_H
#define ULKEXCEPTION_H

#include <string>

// The one exception type of the program. It announces itself on standard
// output when it is made, so the reason survives even when nobody catches it.
class TUlkException
{
public:
    explicit TUlkException(const char *message);
    virtual ~TUlkException();

    const char *message() const;

private:
    std::string m_message;
};

#endif
