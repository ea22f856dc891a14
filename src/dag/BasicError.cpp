/*
 * Prints the report in two lines, the second indented by 26 spaces.
 */
#include "BasicError.h"

#include <iostream>

std::string gSourceContext;

BasicError::BasicError(const std::string& message, const std::string& kind)
{
    std::cerr << kind << ": " << message << std::endl;
    std::cerr << std::string(26, ' ') << gSourceContext << std::endl;
}
