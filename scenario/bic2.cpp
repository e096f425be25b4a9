namespace vorn {}
