#ifndef STPCHECKSUPERUSER_H
#define STPCHECKSUPERUSER_H

// True when running as root; otherwise tells the user so and answers false.
bool stpCheckSuperUser();

#endif
