// The panel's content record lives with the store in the model layer.
#pragma once

#include "app/Model/WarningModel.hpp"
