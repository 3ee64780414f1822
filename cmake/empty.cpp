// Placeholder for a subsystem whose sources have not landed yet.
