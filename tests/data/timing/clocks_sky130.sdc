# Constraints of clocks_sky130.v as flows write them: a clock with its
# uncertainty, port delays with -max and -min, input transitions and loads.
current_design clktop
set period 2.5
create_clock -name core_clock -period $period -waveform [list 0 [expr {$period * 0.4}]] [get_ports clk]
set_clock_uncertainty 0.05 [get_clocks core_clock]
set inputs [lsearch -inline -all -not -exact [all_inputs] [get_ports clk]]
set_input_delay -max 0.3 -clock core_clock $inputs
set_input_delay -min 0.1 -clock core_clock $inputs
set_output_delay 0.25 -clock core_clock [all_outputs]
set_input_transition 0.08 $inputs
set_load 0.004 [all_outputs]
