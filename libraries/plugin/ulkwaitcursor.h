#ifndef ULKWAITCURSOR_H
#define ULKWAITCURSOR_H

// The wait cursor while it lives; without a GUI there is no cursor to set.
class TUlkWaitCursor
{
public:
    TUlkWaitCursor();
    ~TUlkWaitCursor();

    TUlkWaitCursor(const TUlkWaitCursor &) = delete;
    TUlkWaitCursor &operator=(const TUlkWaitCursor &) = delete;

private:
    const bool m_set;
};

#endif
