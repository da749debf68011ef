#include "support/LabDaemons.h"

#include <stdexcept>

// The daemons are Linux servers started as root; under Wine the tests reach the local laboratory only.
namespace fotozam::test {

std::string labDaemonsUnavailable()
{
    return "the daemons laboratories run are started on Linux only";
}

LabDaemon::LabDaemon(const CertificateNames&) : port_(0)
{
    throw std::runtime_error(labDaemonsUnavailable());
}

LabDaemon::~LabDaemon() = default;

Vsftpd::Vsftpd() = default;
Vsftpd::~Vsftpd() = default;

} // namespace fotozam::test
