#pragma once

#include "common/Error.h"

namespace bf
{

// Thrown by a connection when the server's certificate could not be verified
// and was not accepted (the user said No, or nobody could be asked): the
// network worked, the server was not trusted. Its text names the server and
// the reason.
class CertificateRefused : public Error
{
public:
    using Error::Error;
};

} // namespace bf
