# tariff/: the configuration, the pricing, the week of rate periods and the rest of the tariff, and the
# sample data it reads.
tarivon_test(config_test config_test.cpp LIBRARIES tariff)
tarivon_test(pricing_test pricing_test.cpp LIBRARIES tariff)
tarivon_test(sample_data_test sample_data_test.cpp LIBRARIES tariff DEFINITIONS SAMPLE_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
tarivon_test(tariff_test tariff_test.cpp LIBRARIES tariff)
tarivon_test(periods_test periods_test.cpp LIBRARIES tariff)

# A record's fields as tarivon, tvquery and tvdb show them: the tariff's one rule, read by all five.
tarivon_test(shown_fields_test shown_fields_test.cpp LIBRARIES analyzer scripted_platform query dbtool
             DEFINITIONS TARIVON_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden")
