#pragma once
// The seam types as the wizard's own code names them.
#include "pagehost/page.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "pagehost/wizard_page.h"

namespace wizard {
using pagehost::BusyScope;
using pagehost::kPageCount;
using pagehost::Page;
using pagehost::PageObjectName;
using pagehost::Session;
using pagehost::WizardHost;
using pagehost::WizardPage;
}  // namespace wizard
